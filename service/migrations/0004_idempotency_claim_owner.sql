-- The instance and the boot of the service that holds a running claim: an instance starting again
-- releases what its ended boots left.
ALTER TABLE idempotency_keys ADD COLUMN instance_id TEXT;
ALTER TABLE idempotency_keys ADD COLUMN boot_id TEXT;
CREATE INDEX idempotency_keys_running ON idempotency_keys (instance_id) WHERE state = 'running';
