# The report of bench/report_bench.sh as awk prints it from the sorted records: pages of 60 lines
# ("PAGE nnnn", then 59 lines, blank lines to the end), a branch footer when the branch or the
# region changes and a region footer after it when the region changes (both with the values of
# the line before), counts ten wide, totals fifteen wide, a page number above 9999 as "####".
BEGIN { P = 60; page = 1; n = 0; first = 1 }
function put(s) {
  if (n == P - 1) flush()
  buf[n++] = s
}
function flush(   i) {
  if (page > 9999) print "PAGE ####"; else printf "PAGE %4d\n", page
  for (i = 0; i < n; i++) print buf[i]
  for (i = n; i < P - 1; i++) print ""
  page++
  n = 0
}
function branchFooter() {
  put(sprintf("BRANCH %s%10.0f%15.0f", pb, bcnt, btot))
  bcnt = 0; btot = 0
}
function regionFooter() {
  put(sprintf("REGION %s%10.0f%15.0f%15.0f", pr, rcnt, rtot, gtot))
  rcnt = 0; rtot = 0
}
{
  r = substr($0, 1, 2); b = substr($0, 3, 2); a = substr($0, 15, 9) + 0
  if (!first) {
    if (r != pr) { branchFooter(); regionFooter() }
    else if (b != pb) branchFooter()
  }
  first = 0
  put($0)
  rcnt++; rtot += a; bcnt++; btot += a; gtot += a
  pr = r; pb = b
}
END {
  if (!first) { branchFooter(); regionFooter() }
  if (n > 0) flush()
}
