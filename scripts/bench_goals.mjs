// Prints the Google Benchmark figures that have goals, each next to its goal,
// from the JSON file that ambrin_bench wrote with --benchmark_out.
import { readFileSync } from "node:fs";

const [file] = process.argv.slice(2);
const results = JSON.parse(readFileSync(file, "utf8")).benchmarks;
const ms = (name) => {
  const found = results.find((b) => b.name === name || b.run_name === name);
  if (!found) throw new Error(`no result for ${name}`);
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1000 }[found.time_unit];
  return found.real_time * scale;
};
const verdict = (met) => (met ? "met" : "NOT met");

console.log("goals:");
for (const [count, goal] of [
  [100, 3],
  [1000, 20],
]) {
  const t = ms(`WriteGatewayConfig/${count}`);
  console.log(`  write_gateway_config, ${count} servers: ${t.toFixed(2)} ms (goal <= ${goal} ms: ${verdict(t <= goal)})`);
}
const growth = ms("WriteGatewayConfig/1000") / ms("WriteGatewayConfig/100");
console.log(`  write_gateway_config growth 100 -> 1000 servers: ${growth.toFixed(1)}x (linear: about 10x)`);

const stop = ms("StopWith300Helpers/iterations:3");
const stopReference = ms("StopWith300Helpers/reference/iterations:3");
console.log(
  `  stop with 300 servers each leaving a helper: ${stop.toFixed(0)} ms, the former sweep ${stopReference.toFixed(0)} ms` +
    ` (goal <= 300 ms: ${verdict(stop <= 300)})`,
);
const sweep = ms("SweepOf1000Unmarked");
const sweepReference = ms("SweepOf1000Unmarked/reference");
const faster = sweepReference / sweep;
console.log(
  `  sweep of 1000 unmarked processes: ${sweep.toFixed(1)} ms against ${sweepReference.toFixed(1)} ms for the former sweep,` +
    ` ${faster.toFixed(1)}x faster (goal >= 3x: ${verdict(faster >= 3)})`,
);
