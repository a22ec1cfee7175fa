local a, s = {}, 0
for j = 0, 9999 do
  for i = 1, 1000 do
    a[i] = i * j % 100
  end
  for i = 1, 1000 do
    s = s + a[i] % 7
  end
end
print("result " .. s .. " " .. a[999])
