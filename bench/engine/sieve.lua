local flag, count = {}, 0
local r = 0
while r < 100 do
  local i = 2
  while i <= 65000 do
    flag[i] = true
    i = i + 1
  end
  i = 2
  while i * i <= 65000 do
    if flag[i] then
      local j = i * i
      while j <= 65000 do
        flag[j] = false
        j = j + i
      end
    end
    i = i + 1
  end
  count = 0
  i = 2
  while i <= 65000 do
    if flag[i] then count = count + 1 end
    i = i + 1
  end
  r = r + 1
end
print("result " .. count)
