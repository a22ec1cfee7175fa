local text = ""
while #text < 1500 do text = text .. "x1 = alpha + 42 * (beta_2 - 7); y = x1 / 1234; " end
local n = #text
local nums, names, signs, sum
for k = 0, 999 do
  local state, value = 0, 0
  nums, names, signs, sum = 0, 0, 0, 0
  for i = 1, n do
    local b = text:byte(i)
    local kind = 0
    if b >= 48 and b <= 57 then kind = 1
    elseif (b >= 97 and b <= 122) or (b >= 65 and b <= 90) or b == 95 then kind = 2 end
    if state == 0 then
      if kind == 1 then state = 1; value = b - 48
      elseif kind == 2 then state = 2
      elseif b ~= 32 then signs = signs + 1 end
    elseif state == 1 then
      if kind == 1 then value = value * 10 + b - 48
      else
        nums = nums + 1
        sum = sum + value
        state = 0
        if kind == 2 then state = 2 elseif b ~= 32 then signs = signs + 1 end
      end
    elseif kind == 0 then
      names = names + 1
      state = 0
      if b ~= 32 then signs = signs + 1 end
    end
  end
end
print("result " .. nums .. " " .. names .. " " .. signs .. " " .. sum)
