local s = ""
for i = 0, 999999 do
  s = s .. "x"
  if i % 1000 == 999 then s = "" end
end
