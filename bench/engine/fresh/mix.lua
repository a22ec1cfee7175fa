local a, b = {}, {}
for i = 1, 501 do
  a[i] = i * 37 % 1000
  b[i] = i * 91 % 1000
end
local function top3(x, y, z)
  if x >= y and x >= z then return x end
  if y >= z then return y end
  return z
end
local function clamp(d, limit)
  if d > limit then return limit end
  if d < 0 - limit then return 0 - limit end
  return d
end
local function weigh(x, y)
  return x * 3 + y
end
local total = 0
for k = 1, 400 do
  for i = 1, 500 do
    total = (total + weigh(top3(a[i], b[i], a[i + 1]), clamp(a[i] - b[i + 1], k))) % 1000000007
  end
end
print("result " .. total)
