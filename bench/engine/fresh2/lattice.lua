local ends, far = 0, 0
local function walk(x, y, w, h, m)
  if x == w or y == h then
    ends = ends + 1
    if x + y > far then far = x + y end
    return 1
  end
  local s = walk(x + 1, y, w, h, m)
  s = (s + walk(x, y + 1, w, h, m) * 2) % m
  return s
end
local r = walk(0, 0, 13, 11, 1000003)
print("result " .. r .. " " .. ends .. " " .. far)
