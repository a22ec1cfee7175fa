local s = 0
for i = 0, 9999999 do
  s = (s + i * 2) & 0xFFFFFFFF
end
-- The engine's numbers are signed 32-bit.
if s >= 0x80000000 then s = s - 0x100000000 end
print("result " .. s)
