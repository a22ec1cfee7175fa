local s = ""
for i = 0, 999999 do
  if i % 1000 == 0 then s = "" end
  s = s .. "x"
end
print("result " .. #s)
