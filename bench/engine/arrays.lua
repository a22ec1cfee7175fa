local a, s = {}, 0
for j = 0, 9999 do
  for i = 1, 1000 do
    a[i] = i + j
  end
  for i = 1, 1000 do
    s = (s + a[i]) & 0xFFFFFFFF
    a[i] = (a[i] * 2) & 0xFFFFFFFF
  end
end
if s >= 0x80000000 then s = s - 0x100000000 end
print("result " .. s .. " " .. a[1] .. " " .. a[1000])
