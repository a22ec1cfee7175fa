local kw = {}
local all = "and,array,begin,case,const,div,do,downto,else,end,file,for,function,goto,if,in," ..
  "label,mod,nil,not,of,or,packed,procedure,program,record,repeat,set,then,to,type,until,"
local i = 0
for word in all:gmatch("([^,]*),") do kw[i] = word; i = i + 1 end
local seed, found, places = 3, 0, 0
for k = 0, 399999 do
  seed = (seed * 75 + 74) % 65537
  local w = "zz"
  if seed % 5 ~= 0 then w = kw[seed % 32] end
  i = 0
  while i < 32 and kw[i] ~= w do i = i + 1 end
  if i < 32 then
    found = found + 1
    places = places + i
  end
end
print("result " .. found .. " " .. places)
