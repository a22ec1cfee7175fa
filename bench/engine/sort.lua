local a, n, x, swaps = {}, 2000, 1, 0
for r = 0, 2 do
  for i = 1, n do
    x = (x * 1103 + 12345) % 65536
    a[i] = x
  end
  for i = n - 1, 1, -1 do
    for j = 1, i do
      if a[j] > a[j + 1] then
        local t = a[j]
        a[j] = a[j + 1]
        a[j + 1] = t
        swaps = swaps + 1
      end
    end
  end
end
local check = 0
for i = 1, n, 100 do check = check + a[i] end
print("result " .. swaps .. " " .. a[1] .. " " .. a[n] .. " " .. check)
