local text = ""
while #text < 1000 do text = text .. "The quick brown fox jumps over the lazy dog. " end
text = text:sub(1, 1000)
local n, total, crc = #text, 0, 0
for k = 0, 599 do
  crc = 0xFFFF
  for i = 1, n do
    crc = crc ~ (text:byte(i) << 8)
    for j = 0, 7 do
      if crc & 0x8000 ~= 0 then crc = ((crc << 1) ~ 0x1021) & 0xFFFF else crc = (crc << 1) & 0xFFFF end
    end
  end
  total = total + crc
end
print("result " .. crc .. " " .. total)
