local seed, len, bad, codes, h = 9, 0, 0, 0, ""
for k = 0, 299999 do
  seed = (seed * 75 + 74) % 65537
  local x = seed * 4099 + k
  h = string.format("%x", x)
  if tonumber(h, 16) ~= x then bad = bad + 1 end
  len = len + #h
  codes = codes + 65 + seed % 26
end
print("result " .. len .. " " .. bad .. " " .. codes .. " " .. h)
