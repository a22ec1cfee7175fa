local keys = "0123456789*#ABCD"
local dial = "*31#0612345678#,,|**21*0201234567#|#43#|0800 123 45,6|*67#0881111111#|D1234A|"
local n = #dial
local code, codes, digits, pauses, sum = 0, 0, 0, 0, 0
for r = 0, 39999 do
  local state = 0
  for i = 1, n do
    local c = string.sub(dial, i, i)
    local k = string.find(keys, c, 1, true) or 0
    if state == 0 then
      if k == 11 or k == 12 then state = 1; code = 0 end
      if k >= 1 and k <= 10 then state = 2; digits = digits + 1; sum = sum + k - 1 end
    elseif state == 1 then
      if k >= 1 and k <= 10 then code = code * 10 + k - 1 end
      if k == 11 or k == 12 then codes = codes + code; state = 2 end
    elseif state == 2 then
      if k >= 1 and k <= 10 then digits = digits + 1; sum = sum + (k - 1) * (digits % 7 + 1) end
    end
    if c == "," then pauses = pauses + 1 end
    if c == "|" then state = 0 end
  end
end
print("result " .. codes .. " " .. digits .. " " .. pauses .. " " .. sum)
