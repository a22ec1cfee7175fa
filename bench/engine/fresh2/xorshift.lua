local x, total, h = 123456789, 0, 0
local hist = {}
for b = 0, 15 do hist[b] = 0 end
for i = 0, 2999999 do
  x = (x ~ (x << 13)) & 0x7FFFFFFF
  x = x ~ (x >> 17)
  x = (x ~ (x << 5)) & 0x7FFFFFFF
  local b = x & 15
  hist[b] = hist[b] + 1
  total = total + ((x >> 7) & 1) + ((x >> 20) & 3)
end
for b = 0, 15 do h = ((h << 1) ~ hist[b]) & 1048575 end
print("result " .. x .. " " .. total .. " " .. h)
