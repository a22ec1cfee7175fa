local plan = "201,212,213,305,312,313,404,415,503,512,602,617,702,713,714,716,801,802,803,804,805,806,807,808,809,810,811,812,813,814,"
local area, trunk, barred, pool, load = {}, {}, {}, {}, {[0] = 0, 0, 0, 0, 0}
local i = 0
for code in plan:gmatch("([^,]*),") do area[i] = code; trunk[i] = i % 5; i = i + 1 end
for k = 0, 63 do
  local from = k % 9 + 1
  local code = area[(k * 11) % 30]
  if k % 8 == 7 then code = "999" end
  pool[k] = code .. string.sub("4821937560482193", from, from + 6)
end
for k = 0, 23 do barred[k] = pool[(k * 5 + 3) % 64] end
local seed, refused, unknown = 11, 0, 0
for k = 0, 149999 do
  seed = (seed * 75 + 74) % 65537
  local num = pool[seed % 64]
  i = 0
  while i < 24 and barred[i] ~= num do i = i + 1 end
  if i < 24 then
    refused = refused + 1
  else
    local code = string.sub(num, 1, 3)
    local j = 0
    while j < 30 and area[j] ~= code do j = j + 1 end
    if j < 30 then
      load[trunk[j]] = load[trunk[j]] + 1
    else
      unknown = unknown + 1
    end
  end
end
print("result " .. refused .. " " .. unknown .. " " .. load[0] .. " " .. load[1] .. " " .. load[2] .. " " .. load[3] .. " " .. load[4])
