import { Link } from 'react-router-dom';
import { Construction } from 'lucide-react';
import { StatePanel } from '../components/StatePanel';

/** Shown by routes whose page is not part of this build yet. */
export function NotAvailablePage({ feature }: { feature: string }) {
  return (
    <StatePanel
      icon={<Construction />}
      title={`${feature} is not available yet`}
      text="This part of Quorvel is not included in this version."
      actions={
        <Link to="/workspace" className="btn btn-secondary">
          Back to Workspace
        </Link>
      }
    />
  );
}
