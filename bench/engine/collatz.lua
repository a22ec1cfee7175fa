local total, best, bestn, digits = 0, 0, 0, 0
for n = 1, 29999 do
  local x, steps = n, 0
  while x > 1 do
    if x % 2 == 0 then
      x = x // 2
    else
      x = 3 * x + 1
    end
    steps = steps + 1
  end
  total = total + steps
  if steps >= best then
    best, bestn = steps, n
  end
  x = n
  while x ~= 0 do
    digits = digits + x % 10
    x = x // 10
  end
end
print("result " .. total .. " " .. best .. " " .. bestn .. " " .. digits)
