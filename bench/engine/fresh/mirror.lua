local function turn(s)
  if #s <= 1 then return s end
  return turn(string.sub(s, 2, #s)) .. string.sub(s, 1, 1)
end
local function mirrored(s, a, b)
  if a >= b then return 1 end
  if string.sub(s, a, a) ~= string.sub(s, b, b) then return 0 end
  return mirrored(s, a + 1, b - 1)
end
local total, same, r = 0, 0, ""
for i = 1, 40000 do
  local w = "ab" .. (i % 97) .. "x" .. (i % 89) .. "x" .. (i % 97) .. "ba"
  r = turn(w)
  if r == w then same = same + 1 end
  total = (total + #r + mirrored(w, 1, #w)) % 1000003
end
print("result " .. total .. " " .. same .. " " .. r)
