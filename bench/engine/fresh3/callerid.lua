local feed = "0612345678|Jansen|V;P|Private|;0201234567|de Vries|VM;|Unknown|;0881111111|Bakker|;0703344556|Visser-Smit|V;"
local withheld, named, digits, longest, voice = 0, 0, 0, 0, 0
for k = 0, 19999 do
  local rest = feed
  local at = string.find(rest, ";", 1, true)
  while at do
    local rec = string.sub(rest, 1, at - 1)
    rest = string.sub(rest, at + 1)
    local bar = string.find(rec, "|", 1, true)
    local num = string.sub(rec, 1, bar - 1)
    rec = string.sub(rec, bar + 1)
    bar = string.find(rec, "|", 1, true)
    local name = string.sub(rec, 1, bar - 1)
    local flags = string.sub(rec, bar + 1)
    if num == "" or num == "P" then
      withheld = withheld + 1
    else
      for j = 1, #num do
        digits = digits + string.find("0123456789", string.sub(num, j, j), 1, true) - 1
      end
    end
    if name ~= "Unknown" and name ~= "Private" then named = named + 1 end
    if #name > longest then longest = #name end
    if string.find(flags, "V", 1, true) then voice = voice + 1 end
    at = string.find(rest, ";", 1, true)
  end
end
print("result " .. withheld .. " " .. named .. " " .. digits .. " " .. longest .. " " .. voice)
