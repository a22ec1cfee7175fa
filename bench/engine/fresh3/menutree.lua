local visits, longest = 0, 0
local function menu(code, depth, limit, path, seed, m)
  visits = visits + 1
  if depth == limit or code % 7 == 0 then
    if path > longest then longest = path end
    return code % 10
  end
  local s = menu((code * 31 + 7) % 9973, depth + 1, limit, path * 3 + 1, seed, m)
  s = (s + menu((code * 17 + seed) % 9973, depth + 1, limit, path * 3 + 2, seed, m)) % m
  s = (s * 3 + menu((code + seed * depth) % 9973, depth + 1, limit, path * 3 + 3, seed, m)) % m
  return s
end
local r = menu(1, 0, 15, 0, 5, 1000003)
print("result " .. r .. " " .. visits .. " " .. longest)
