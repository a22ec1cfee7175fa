local text = ""
while #text < 1200 do text = text .. "Pack my box with five dozen liquor jugs; 0123456789! " end
text = text:sub(1, 1200)
local n, a, b, fletcher = #text, 0, 0, 0
for k = 0, 599 do
  local f1, f2 = 0, 0
  a, b = 1, 0
  for i = 1, n do
    local c = text:byte(i)
    a = (a + c) % 65521
    b = (b + a) % 65521
    f1 = (f1 + c) % 255
    f2 = (f2 + f1) % 255
  end
  fletcher = (f2 << 8) | f1
end
print("result " .. a .. " " .. b .. " " .. fletcher)
