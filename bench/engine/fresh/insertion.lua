local a, n, seed = {}, 4000, 7
for i = 1, n do
  seed = (seed * 75 + 74) % 65537
  a[i] = seed
end
local moves = 0
for i = 2, n do
  local x = a[i]
  local j = i - 1
  while j >= 1 and a[j] > x do
    a[j + 1] = a[j]
    j = j - 1
    moves = moves + 1
  end
  a[j + 1] = x
end
local bad = 0
for i = 2, n do
  if a[i - 1] > a[i] then bad = bad + 1 end
end
print("result " .. moves .. " " .. bad .. " " .. a[1] .. " " .. a[n])
