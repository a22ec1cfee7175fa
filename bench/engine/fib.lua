local function fib(n)
  if n < 2 then return n end
  local a = fib(n - 1)
  a = a + fib(n - 2)
  return a
end
print("result " .. fib(32))
