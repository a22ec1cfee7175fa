local moves, direct = 0, 0
local function hanoi(n, from, to, via)
  if n == 0 then return end
  hanoi(n - 1, from, via, to)
  moves = moves + 1
  if from == 1 and to == 3 then direct = direct + 1 end
  hanoi(n - 1, via, to, from)
end
hanoi(20, 1, 3, 2)
print("result " .. moves .. " " .. direct)
