local letters = "abcdefghijklmnopqrstuvwxyz"
local s, r
for k = 0, 999 do
  s = ""
  for i = 0, 1999 do
    local at = (i + k) % 26 + 1
    s = s .. string.sub(letters, at, at)
  end
  r = ""
  for i = #s, 1, -1 do
    r = r .. string.sub(s, i, i)
  end
end
print("result " .. string.sub(r, 1, 30) .. " " .. #r)
