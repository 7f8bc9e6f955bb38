#!/usr/bin/env bash
# The examples for Slurm and Kubernetes in packaging/cluster are whole: the batch script parses, and the
# Job's task count, parallelism and QUILLAN_SHARD_COUNT agree and it mounts the shared volume where its
# script is (read with PyYAML where it is installed; the YAML check is left out with a line otherwise).
# Usage: check-cluster-examples.sh FOLDER
set -euo pipefail
folder=$1

bash -n "$folder/quillan-array.sbatch"
grep -q '^#SBATCH --array=0-[0-9]' "$folder/quillan-array.sbatch"
grep -q 'quillan-run --shard auto' "$folder/quillan-array.sbatch"
grep -q '^FROM debian:12' "$folder/Containerfile"

if ! python3 -c 'import yaml' 2>/dev/null; then
    echo "no PyYAML (Debian package python3-yaml): the Job's manifest is not read"
    exit 0
fi
python3 - "$folder/quillan-job.yaml" <<'PYTHON'
import sys
import yaml

documents = {d["kind"]: d for d in yaml.safe_load_all(open(sys.argv[1]))}
claim, job = documents["PersistentVolumeClaim"], documents["Job"]
def part_with(document, key):
    """The mapping of a Kubernetes object that holds key: its desired state, whatever it is called."""
    return next(v for v in document.values() if isinstance(v, dict) and key in v)

settings = part_with(job, "template")
pod = part_with(settings["template"], "containers")
container = pod["containers"][0]
environment = {e["name"]: e.get("value") for e in container.get("env", [])}
volumes = {v["name"]: v for v in pod["volumes"]}
mounts = {m["mountPath"]: m["name"] for m in container["volumeMounts"]}

failures = []
def expect(held, words):
    if not held:
        failures.append(words)

expect(settings.get("completionMode") == "Indexed", "completionMode is not Indexed")
expect(settings["completions"] == settings["parallelism"] == int(environment.get("QUILLAN_SHARD_COUNT", -1)),
       "completions, parallelism and QUILLAN_SHARD_COUNT differ")
expect(container["args"][:2] == ["--shard", "auto"], "the container is not started with --shard auto")
expect("ReadWriteMany" in part_with(claim, "accessModes")["accessModes"], "the volume is not ReadWriteMany")
shared = mounts.get(container.get("workingDir"))
expect(shared is not None and
       volumes[shared]["persistentVolumeClaim"]["claimName"] == claim["metadata"]["name"],
       "the working folder is not the shared volume")
for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
PYTHON
echo "the cluster examples are whole"
