local function gcd(a, b)
  local x, y = a, b
  while y > 0 do
    x, y = y, x % y
  end
  return x
end

local function gcd_sub(a, b)
  local x, y = a, b
  while x ~= y do
    if x > y then
      x = x - y
    else
      y = y - x
    end
  end
  return x
end

local sum, coprime, odd = 0, 0, 0
for i = 1, 500 do
  for j = 1, 500 do
    local g = gcd(i, j)
    local h = gcd_sub(i, j)
    if g ~= h then odd = odd + 1 end
    if g == 1 and i ~= j then coprime = coprime + 1 end
    sum = sum + g
  end
end
print("result " .. sum .. " " .. coprime .. " " .. odd)
