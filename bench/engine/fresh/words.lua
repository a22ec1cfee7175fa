local text = ""
while #text < 1200 do
  text = text .. "the quick brown fox jumps over the lazy sleeping dog "
end
local n = #text
local words, longest, es, run
for k = 0, 399 do
  words, run, longest, es = 0, 0, 0, 0
  for i = 1, n do
    local c = string.sub(text, i, i)
    if c == " " then
      if run > 0 then words = words + 1 end
      run = 0
    else
      run = run + 1
      if run > longest then longest = run end
      if c == "e" then es = es + 1 end
    end
  end
  if run > 0 then words = words + 1 end
end
print("result " .. words .. " " .. longest .. " " .. es)
