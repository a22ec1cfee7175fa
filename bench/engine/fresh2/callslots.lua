local slot = {}
local free, retried, booked = 0, 0, 0
for r = 0, 39 do
  for s = 0, 40000 do slot[s] = 0 end
  for c = 0, 39 do
    local every = 2 + (c * 13 + r) % 29
    local start = (c * 31 + r * 7) % every
    for s = start, 40000, every do slot[s] = 1 end
    local retry = every * 3 + 1
    local s = start + 1
    while s <= 40000 do
      slot[s] = 2
      s = s + retry
    end
  end
  for s = 0, 40000 do
    if slot[s] == 0 then free = free + 1 end
    if slot[s] == 2 then retried = retried + 1 end
  end
  booked = booked + slot[r * 997]
end
print("result " .. free .. " " .. retried .. " " .. booked)
