local entries, debit, credit, largest, odd, check, last = 0, 0, 0, 0, 0, 0, 0
local function post(a)
  entries = entries + 1
  if a < 500 then
    debit = (debit + a) % 1000000007
  else
    credit = (credit + a) % 1000000007
  end
  if a > largest then largest = a end
  odd = odd + a % 2
  check = (check * 31 + a) % 65521
  last = a
end
for i = 1, 1500000 do
  post((i % 10007) * 7919 % 1000)
end
print("result " .. entries .. " " .. debit .. " " .. credit .. " " .. largest .. " " .. odd .. " " .. check .. " " .. last)
