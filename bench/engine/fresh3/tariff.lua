local dearest = 0
local function billed(secs, step)
  local units = (secs + step - 1) // step
  return units * step
end
local function rate(zone, hour)
  local r = zone * 3 + 5
  if hour >= 8 and hour < 18 then r = r * 3 // 2 end
  return r
end
local function charge(secs, zone, hour, tier)
  local b = billed(secs, zone + 6)
  local c = b * rate(zone, hour) // 60
  if tier > 2 then c = c - c * tier // 20 end
  if c > dearest then dearest = c end
  return c
end
local total = 0
for i = 1, 400000 do
  total = (total + charge(i % 3600 + 1, i % 7, i % 24, i % 5)) % 1000003
end
print("result " .. total .. " " .. dearest)
