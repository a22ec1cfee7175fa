local busy, deepest = 0, 0
local function hunt(group, depth, limit, load, step, m)
  if depth == limit or load > 60 then
    busy = busy + 1
    if depth > deepest then deepest = depth end
    return group % 13
  end
  local a = hunt(group * 2, depth + 1, limit, load + step, step + 1, m)
  local b = (a * 5 + hunt(group * 2 + 1, depth + 1, limit, load + 1, step, m) * 3 + group) % m
  return b
end
local r = hunt(1, 0, 21, 0, 1, 1000003)
print("result " .. r .. " " .. busy .. " " .. deepest)
