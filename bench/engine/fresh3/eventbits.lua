local w, sum, urgent, crc, h = 20261218, 0, 0, 0, 0
local kinds = {}
for kind = 0, 7 do kinds[kind] = 0 end
for n = 0, 1999999 do
  w = (w * 1103515245 + 12345) & 0x7FFFFFFF
  local kind = (w >> 16) & 7
  kinds[kind] = kinds[kind] + 1
  local chan = (w >> 19) & 63
  if kind == 2 then sum = sum + chan end
  if kind == 5 then
    local key = (w >> 25) & 15
    crc = (((crc << 4) ~ key) + (crc >> 12)) & 65535
  end
  urgent = urgent + ((w >> 29) & 1)
end
for kind = 0, 7 do h = ((h << 3) ~ kinds[kind]) & 16777215 end
print("result " .. w .. " " .. sum .. " " .. urgent .. " " .. crc .. " " .. h)
