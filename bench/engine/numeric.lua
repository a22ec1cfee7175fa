local s = 0
for i = 0, 9999999 do
  s = s + i * 2
end
-- The engine's numbers are signed 32-bit; the sum fits in Lua's 64 bits, so
-- wrapping it once gives the engine's result.
s = s & 0xFFFFFFFF
if s >= 0x80000000 then s = s - 0x100000000 end
print("result " .. s)
