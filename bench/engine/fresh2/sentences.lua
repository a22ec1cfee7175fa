local vowels, stops = "aeiouAEIOU", ".!?"
local letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
local text = ""
while #text < 1800 do
  text = text .. "The quick brown fox jumps over the lazy dog. Is it? Yes, it is! Extraordinarily so. "
end
local n = #text
local words, sentences, vowelcount, longest
for r = 0, 399 do
  local state, wl = 0, 0
  words, sentences, vowelcount, longest = 0, 0, 0, 0
  for i = 1, n do
    local c = text:sub(i, i)
    if vowels:find(c, 1, true) then vowelcount = vowelcount + 1 end
    if state == 0 then
      if letters:find(c, 1, true) then state = 1; wl = 1 end
    elseif state == 1 then
      if letters:find(c, 1, true) then wl = wl + 1
      else
        words = words + 1
        if wl > longest then longest = wl end
        state = 0
        if stops:find(c, 1, true) then state = 2 end
      end
    elseif state == 2 then
      sentences = sentences + 1
      state = 0
    end
  end
end
print("result " .. words .. " " .. sentences .. " " .. vowelcount .. " " .. longest)
