local answered, dearest = 0, 0
local forward
local function ring(ext, hops, limit, cost, m)
  if hops == limit or ext % 17 == 0 then
    answered = answered + 1
    if cost > dearest then dearest = cost end
    return (ext + cost) % m
  end
  return forward(ext, hops, limit, cost, m)
end
forward = function(ext, hops, limit, cost, m)
  local s = ring((ext * 7 + 3) % 1009, hops + 1, limit, cost + 2, m)
  s = (s + ring((ext * 3 + 1) % 1009, hops + 1, limit, cost + 5, m)) % m
  return s
end
local r = ring(1, 0, 22, 0, 1000003)
print("result " .. r .. " " .. answered .. " " .. dearest)
