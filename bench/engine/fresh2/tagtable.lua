local seen, n, seed, hits, steps = {}, 0, 7, 0, 0
for k = 0, 299999 do
  seed = (seed * 75 + 74) % 65537
  local tag
  if seed % 10 ~= 0 then tag = "t" .. (seed % 45) else tag = tostring(seed % 45) end
  local j = 0
  while j < n and seen[j] ~= tag do j = j + 1 end
  steps = steps + j
  if j < n then hits = hits + 1 else seen[n] = tag; n = n + 1 end
end
local best = seen[0]
for j = 1, n - 1 do
  if seen[j] > best then best = seen[j] end
end
print("result " .. n .. " " .. hits .. " " .. steps .. " " .. best)
