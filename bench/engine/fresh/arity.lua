local seed = 1
local function f0()
  seed = (seed * 75 + 74) % 65537
  return seed % 10
end
local function f1(a)
  local x1 = a * a + 1
  return x1 % 31
end
local function f2(a, b)
  local x2 = a * b
  if x2 > 100 then x2 = x2 - 100 end
  return x2
end
local function f3(a, b, c)
  local x3 = a + b * c
  local y3 = x3 % 7
  return x3 + y3
end
local function f4(a, b, c, d)
  local x4 = (a * b + c * d) % 50
  return x4 + a
end
local function f5(a, b, c, d, e)
  local x5 = a + b + c
  local y5 = d * e + x5
  return y5 % 41
end
local function f6(a, b, c, d, e, f)
  local x6 = a * b + c
  local y6 = d * e + f
  if x6 > y6 then return x6 - y6 end
  return y6 - x6
end
local total = 0
for i = 1, 300000 do
  total = (total + f0() + f1(i % 97) + f2(i % 89, 3) + f3(i % 7, i % 11, 5)) % 1000003
  total = (total + f4(i % 13, 2, i % 5, 9) + f5(1, i % 17, 4, i % 3, 6) + f6(i % 19, 1, 2, i % 23, 3, 4)) % 1000003
end
print("result " .. total .. " " .. seed)
