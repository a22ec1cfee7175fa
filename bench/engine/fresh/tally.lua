local calls = 0
local function tak(x, y, z)
  calls = calls + 1
  if y >= x then return z end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
local r = tak(22, 15, 7)
print("result " .. r .. " " .. calls)
