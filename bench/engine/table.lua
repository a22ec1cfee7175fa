local flag, count, gap = {}, {}, {}
for d = 0, 9 do count[d] = 0 end
for d = 0, 99 do gap[d] = 0 end
for r = 0, 49 do
  for i = 2, 60000 do
    flag[i] = true
  end
  local i = 2
  while i * i <= 60000 do
    if flag[i] then
      for j = i * i, 60000, i do
        flag[j] = false
      end
    end
    i = i + 1
  end
  local last = 2
  for i = 2, 60000 do
    if flag[i] then
      local d = i % 10
      count[d] = count[d] + 1
      local g = i - last
      gap[g] = gap[g] + 1
      last = i
    end
  end
end
local widest, primes = 0, 0
for i = 0, 99 do
  if gap[i] > 0 then widest = i end
end
for i = 0, 9 do
  primes = primes + count[i]
end
print("result " .. primes .. " " .. count[1] .. " " .. count[3] .. " " .. count[7] .. " " .. count[9] .. " " .. widest .. " " .. gap[2])
