local a, n, seed = {}, 3000, 11
for i = 1, n do
  seed = (seed * 75 + 74) % 65537
  a[i] = "n" .. seed
end
local moves = 0
for i = 2, n do
  local key = a[i]
  local j = i - 1
  while j >= 1 and a[j] > key do
    a[j + 1] = a[j]
    j = j - 1
    moves = moves + 1
  end
  a[j + 1] = key
end
local bad = 0
for i = 2, n do
  if a[i - 1] > a[i] then bad = bad + 1 end
end
print("result " .. moves .. " " .. bad .. " " .. a[1] .. " " .. a[n])
