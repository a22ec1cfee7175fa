local find, sub = string.find, string.sub
local lines = {}
for i = 1, 100 do
  lines[i] = "key" .. (i % 17) .. "=value" .. (i * 7) .. ";tail" .. i
end
local hits, tails, total = 0, 0, 0
for k = 0, 5999 do
  for i = 1, 100 do
    local line = lines[i]
    local p = find(line, "=", 1, true)
    local key = sub(line, 1, p - 1)
    local q = find(line, ";", p + 1, true)
    local val = sub(line, p + 1, q - 1)
    if key == "key3" then hits = hits + 1 end
    if find(line, "tail1", q + 1, true) then tails = tails + 1 end
    total = total + #val + tonumber(sub(val, 6))
  end
end
print("result " .. hits .. " " .. tails .. " " .. total)
