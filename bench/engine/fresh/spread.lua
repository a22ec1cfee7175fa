local function spread(n, acc, m)
  if n < 3 then return (acc * 7 + n) % m end
  local h = n // 3
  local part = spread(h, acc + h, m)
  part = (part * 5 + spread(n - n // 3 - 1, part % 97, m)) % m
  return part
end
local total = 0
for i = 1, 300 do total = (total + spread(i * 100, i, 1000003)) % 1000003 end
print("result " .. total)
