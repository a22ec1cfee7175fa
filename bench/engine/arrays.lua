local a, s = {}, 0
for j = 0, 9999 do
  for i = 1, 1000 do
    a[i] = i + j
  end
  for i = 1, 1000 do
    s = s + a[i]
    a[i] = a[i] * 2
  end
end
-- The elements stay small; the sum fits in Lua's 64 bits, so wrapping it
-- once to the engine's signed 32 bits gives the engine's result.
s = s & 0xFFFFFFFF
if s >= 0x80000000 then s = s - 0x100000000 end
print("result " .. s .. " " .. a[1] .. " " .. a[1000])
