local total, n, sum = 0, 0, 0
for k = 1, 3000 do
  local line = ""
  for i = 1, 120 do
    line = line .. (i * k % 997) .. ","
  end
  n = #line
  local rest = line
  sum = 0
  local p = string.find(rest, ",", 1, true)
  while p do
    local field = string.sub(rest, 1, p - 1)
    sum = sum + tonumber(field)
    rest = string.sub(rest, p + 1)
    p = string.find(rest, ",", 1, true)
  end
  total = (total + sum + n) % 1000000007
end
print("result " .. total .. " " .. n .. " " .. sum)
