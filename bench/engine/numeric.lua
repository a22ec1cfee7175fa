local s = 0
for i = 0, 2999999 do
  s = (s + i * 2) & 0xFFFFFFFF
end
