local deepest = 0
local function choose(n, k, depth, m)
  if k == 0 or k == n then
    if depth > deepest then deepest = depth end
    return 1
  end
  local x = choose(n - 1, k - 1, depth + 1, m)
  x = (x + choose(n - 1, k, depth + 1, m)) % m
  return x
end
local r = choose(24, 12, 1, 1000003)
print("result " .. r .. " " .. deepest)
