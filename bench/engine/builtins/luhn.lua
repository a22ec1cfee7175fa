local seed, valid, total, card = 5, 0, 0, ""
for k = 0, 59999 do
  local parts = {}
  for i = 1, 4 do
    seed = (seed * 75 + 74) % 65537
    parts[i] = tostring(seed + 10000):sub(2)
  end
  card = table.concat(parts)
  local s = 0
  for i = 16, 1, -1 do
    local d = card:byte(i) - 48
    if (16 - i) % 2 == 1 then
      d = d * 2
      if d > 9 then d = d - 9 end
    end
    s = s + d
  end
  if s % 10 == 0 then valid = valid + 1 end
  total = total + s
end
print("result " .. valid .. " " .. total .. " " .. card)
