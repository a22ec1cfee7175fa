local q = {}
local head, tail, size, total = 0, 0, 0, 0
local function put(x)
  q[tail] = x
  tail = (tail + 1) % 256
  size = size + 1
end
local function take()
  local v = q[head]
  head = (head + 1) % 256
  size = size - 1
  return v
end
for i = 1, 400000 do
  put(i % 1000)
  put(i * 7 % 1000)
  if size > 50 then total = (total + take() * 3) % 1000003 end
  total = (total + take()) % 1000003
end
print("result " .. total .. " " .. size .. " " .. head .. " " .. tail)
