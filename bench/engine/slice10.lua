local s = string.rep("0123456789", 10 // 10)
local c
for i = 0, 4999999 do
  c = string.sub(s, 5, 5)
end
print("result " .. c .. " " .. #s)
